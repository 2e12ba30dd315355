#pragma once
// UnloadAssetBundle: takes a loaded bundle apart (main thread).
//
// In order: the bundle leaves the asset-bundle manager; for every serialized
// file of its archive ("archive:/..." paths), with unloadAllObjects its live
// objects are destroyed, and in any case the file's instance-id mappings are
// forgotten (objects that stay lose their link to it); the AssetBundle object
// is destroyed; the files are detached from the persistent manager; the
// archive reader leaves the bundle file system and the bundle's reference is
// released; a cache folder is released from the cache's in-use set, any other
// folder ("mem:/") deleted and the memory file system released.
//
// A bundle without an archive reader leaves the manager, reports "Resource
// file has already been unloaded." and is otherwise left as it is.

class AssetBundle;

void UnloadAssetBundle(AssetBundle* bundle, bool unloadAllObjects);
