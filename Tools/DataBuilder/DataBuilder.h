#pragma once
// The data builder: turns the content description under Assets/ into the
// player's data folder, through the engine's own class factories, stored
// forms and serialized-file writer.
//
// The content description (all JSON):
//
//   Assets/Build.json        which content file becomes which data file (another
//                            description of the folder may be named instead):
//     { "files":  [ { "output": "globalgamemanagers", "content": "Project/GlobalGameManagers.json" }, ... ],
//       "scenes": [ "Scenes/Main.json",                  scene i is written as "level<i>"
//                   { "scene": "Scenes/Second.json", "sharedAssets": "Scenes/SecondShared.json" }, ... ],
//       "copies": [ "GameService", ... ] }           copied as they are (files or folders)
//     The file holding the script manager may name a script list, "scripts": "Project/GameScripts.json"
//     ({"scripts": [{"name": ..., "pathID": ..., "class": ..., "namespace": ..., "assembly": ...,
//     "executionOrder": ...}, ...]}): each script becomes a script asset of that file, listed by the
//     manager, whose assemblies gain the script's.
//     A copy may also go elsewhere in the data folder: { "from": "Game/Atlases/Built/Sprites@2x.rle",
//     "to": "Raw/Atlases/Sprites@2x.rle" } ("Raw" is the streaming-assets folder).
//     Every scene also gets "sharedassets<i>.assets": the objects of its
//     "sharedAssets" content file (none without one) and, at path id 1, the
//     preload data ("PreloadData", generated) listing each of them in content
//     order, which the scene's load reads before the level.
//
//   Content the build generates (the font tool's faces and pages) is named
//   under "Generated/": such paths are read from the generated folder the
//   builder is given (for the player's data, the build folder's "Generated").
//   A copy of such content shares its files with the generated folder (hard
//   links) where the file system allows, and is a plain copy elsewhere:
//   several data folders of one build then hold the pages once. The tools
//   that generate content replace their files instead of rewriting them, so
//   a data folder keeps what it was built with. Copies from the assets
//   folder are always plain copies.
//
//   a content file           the objects of one data file:
//     { "objects": [ { "name": "Time", "class": "TimeManager", "pathID": 8,
//                      "fields": { "Fixed Timestep": 0.02, ... } }, ... ] }
//
// - "class" is a registered engine class with a factory; "pathID" is
//   optional (objects without one get the next free ids after the largest
//   given, in file order); "name" is unique in its file and is what
//   references name.
// - "fields" holds every stored field of the class, under its stored name,
//   exactly as the JSON transfer writes it: the object's current type tree
//   is the schema. A missing or unknown field, or a value of the wrong kind,
//   fails the build.
// - A script component ("QuarnBehaviour") also takes the serialized fields
//   of its script's managed class under their names: the script manager
//   and the scripts of the content are awoken (the managed runtime must be
//   started and the class part of the program), then the component is
//   checked against its full layout and filled through its binary stored
//   form.
// - A texture may instead be made from a PNG file: { "name": ..., "class":
//   "Texture2D", "image": "Textures/Sign.png", "options": {...} } (options:
//   "mipMaps", "readable", "sRGB", "filterMode", "wrapMode").
// - A mesh is made from a mesh file, { "name": ..., "class": "Mesh", "mesh":
//   "Meshes/Track.json" }, or is a built-in primitive, { ..., "primitive":
//   "cube" }; MeshContent.h describes both. It is stored uncompressed unless
//   its mesh file asks for a compression level.
// - A sprite is made from a texture of the build and a rectangle of it:
//   { "name": ..., "class": "Sprite", "sprite": { "texture": { "ref": ... },
//   "rect": [x, y, width, height], ... } } (SpriteContent.h), with a quad mesh.
// - A font may carry the file of an installed font family: { "name": ...,
//   "class": "Font", "systemFont": "Liberation Sans", "fields": {...} }; its
//   "m_FontData" becomes the bytes of the family's regular face as fontconfig
//   finds it. A family that is not installed fails the build (no substitute).
// - A text asset may be made from a file, its bytes as they are (text or
//   binary): { "name": ..., "class": "TextAsset", "text": "Game/Atlases/Built/Sprites@2x.json" }.
//   Its "check", when given, names a static method of the program's managed
//   code that reads such a text the way the program does: "check":
//   "[Game.dll]Game.ContentChecks::CheckLocaleTable". The method gets the
//   text and answers null, or why the program would refuse it, which fails
//   the build ("<file>: <name>.check: <method> refuses "<text file>":
//   <reason>"); so does a check that raises or answers no text. Checks need
//   the managed runtime started (the tool's main starts it).
// - An audio clip may be made from a sound file (WAV, Ogg Vorbis or FLAC):
//   { "name": ..., "class": "AudioClip", "sound": "Sounds/Chime.wav",
//   "options": {...} } (options: "loadType" 0-2, "preload",
//   "loadInBackground"; SoundContent.h). Only clips of a scene ("level<i>")
//   or of its shared assets are: the sound is stored, as our container of
//   one part, in the scene's "sharedassets<i>.resource", which the clip
//   names with its byte range.
// - Any object may be offered to Resources.Load: "resource": "Atlases/Sprites@2x"
//   puts it into the resource manager's container (the global managers'
//   ResourceManager) under that path in lower case; one path may offer objects of different
//   classes, not two of one class.
// - A scene content file may describe its realtime GI systems, atlases and
//   probe sets under "gi" (GIContent.h): the builder writes their
//   precomputed GI data files into "<scene folder>/GI/<scene name>/" of the
//   data folder and the scene mapping into the named LightmapSettings object.
// - A reference is { "ref": "<name>" } for an object of the same file,
//   { "ref": "<name>", "file": "<output>" } for one of another data file,
//   or null. The target must exist and be of the referenced class.
//
// Adding a class needs no change here: once its library is linked into the
// builder (Tools/DataBuilder/CMakeLists.txt) and its Transfer is
// instantiated, content files may name it.
//
// Errors are reported (error mode) as "<content file>: <key path>: <message>"
// and every error of a build is reported before it fails. Nothing is written
// into the output folder unless the whole build succeeded: files are written
// into a temporary folder inside it and renamed into place at the end.
// The same content gives byte-identical files.
//
// Contract: main thread; the engine's start-up must have installed the rows
// through the persistent manager, and through the managed runtime for
// content with script fields (the tool's main does it).

#include <string>

struct DataBuildOptions
{
    std::string assetsFolder;  // the folder holding Build.json
    std::string outputFolder;  // the player's data folder (created when missing)
    // The build description, a path inside the assets folder (empty:
    // "Build.json"). Content paths stay relative to the assets folder, so a
    // second description builds a second data folder from the same content.
    std::string buildDescription;
    // Where content paths under "Generated/" are read from (empty: the assets
    // folder, like every other path).
    std::string generatedFolder;
    // Also pack every built file into "data.ombra3d" beside them (the engine's
    // archive writer, LZ4 chunks, files in name order).
    bool archive = false;
};

// True when every data file was built and moved into the output folder.
bool BuildPlayerData(const DataBuildOptions& options);

// The "fields" of a new object of the class, as a content file takes them
// (references null), pretty-printed: the starting point for content authors.
// False (reported) for a class that content cannot name.
bool WriteContentTemplate(const char* className, std::string& out);
