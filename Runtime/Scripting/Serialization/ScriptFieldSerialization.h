#pragma once
// The scripting bridge's side of managed-field serialization: the handler
// tables built from the script manager's classes when it awakes, and the
// lookup between instance ids and managed objects that the reference
// handlers use (installed with the scripting runtime).
//
// Contract:
// - BuildScriptFieldHandlerTables: main thread, after the assemblies are
//   open; classes of namespace "System" come from the core library, the
//   others from "OmbraEngine.dll".
// - The lookup: id 0 or an id without an object gives null; on the loading
//   thread (kThreadedSerialization) no load is started: the object of the
//   load in progress or a placeholder from its file. A nested serializable
//   class is stored only when its image is one of the script manager's
//   assemblies.

void BuildScriptFieldHandlerTables();
void InstallScriptFieldSerialization();
void RemoveScriptFieldSerialization();
