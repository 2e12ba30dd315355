#pragma once
// What the golden type-tree writers share: the engine started through its
// start-up rows as far as the type registry (without the job system and the
// asynchronous reader, which nothing here needs), one object of each named
// class made with its defaults and written under its path id into the file
// named on the command line, then everything torn down.
//
//   return WriteDefaultObjects(argc, argv, "WriteX", "Writes ...", {{TypeOf<A>(), 1}, {TypeOf<B>(), 11}});
//
// `start` and `stop` (optional) bring up and down what the classes need beyond
// the type registry and the game managers. Exit codes: 0 written, 1 failed,
// 2 usage.

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ObjectModel/Types/ClassRegistration.h"
#include "Runtime/Persistence/SerializedFile/SerializedFileWriter.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"
#include "Tools/SerializedFileDump/Tests/WriterCommandLine.h"

struct DefaultObjectToWrite
{
    const TypeRecord* type;
    int64_t pathID;
};

inline int WriteDefaultObjects(int argc, char** argv, const char* program, const char* description,
                               std::initializer_list<DefaultObjectToWrite> objects, void (*start)() = nullptr,
                               void (*stop)() = nullptr)
{
    std::string output;
    if (const int exitCode = ParseWriterCommandLine(argc, argv, program, description, output); exitCode >= 0)
        return exitCode;
    StartupScope engine =
        StartupScope::Only({StartupStep::MainThread, StartupStep::FileSystem, StartupStep::TypeRegistry});
    if (!engine.Succeeded())
        return 1;
    if (start != nullptr)
        start();

    SerializedFileWriter writer;
    std::vector<Object*> made;
    bool ok = true;
    for (const DefaultObjectToWrite& entry : objects)
    {
        Object* object = Object::Produce(entry.type, 0, kMemBaseObject, ObjectCreationMode::Register);
        ok = ok && object != nullptr && writer.AddObject(*object, entry.pathID);
        if (object != nullptr)
            made.push_back(object);
    }
    ok = ok && writer.WriteToFile(core::string(output.c_str()));

    for (Object* object : made)
        DestroySingleObject(object);
    if (stop != nullptr)
        stop();
    return ok ? 0 : 1;
}
