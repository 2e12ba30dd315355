#pragma once
// Everything managed code (the engine's managed API, the game) writes on:
// objects and references, registration, strings, arrays, List, Dictionary
// and its comparers, delegates, exceptions, the core library, GC handles, the
// GC allocator, threads, object locks, the string builder, the ordered
// dictionary, the byte streams with their binary reader and writer, the text
// encodings, the line reader and the collector. README.md in
// this folder shows how to use them.

#include "Platform/Quarn/Array.h"
#include "Platform/Quarn/Collections/OrderedDictionary.h"
#include "Platform/Quarn/Collector/Collector.h"
#include "Platform/Quarn/Collector/GCHandle.h"
#include "Platform/Quarn/Collector/GcAllocator.h"
#include "Platform/Quarn/Collector/ShadowStack.h"
#include "Platform/Quarn/Corlib.h"
#include "Platform/Quarn/Delegate.h"
#include "Platform/Quarn/Dictionary.h"
#include "Platform/Quarn/Enumerator.h"
#include "Platform/Quarn/Environment.h"
#include "Platform/Quarn/EqualityComparer.h"
#include "Platform/Quarn/Exceptions.h"
#include "Platform/Quarn/Guid.h"
#include "Platform/Quarn/IO/BinaryReader.h"
#include "Platform/Quarn/IO/BinaryWriter.h"
#include "Platform/Quarn/IO/File.h"
#include "Platform/Quarn/IO/FileStream.h"
#include "Platform/Quarn/IO/IOException.h"
#include "Platform/Quarn/IO/MemoryStream.h"
#include "Platform/Quarn/IO/Stream.h"
#include "Platform/Quarn/IO/StringReader.h"
#include "Platform/Quarn/InternalCalls.h"
#include "Platform/Quarn/List.h"
#include "Platform/Quarn/Log.h"
#include "Platform/Quarn/Metadata/Registration.h"
#include "Platform/Quarn/Object.h"
#include "Platform/Quarn/String.h"
#include "Platform/Quarn/Text/Encoding.h"
#include "Platform/Quarn/Text/StringBuilder.h"
#include "Platform/Quarn/Threading/Monitor.h"
#include "Platform/Quarn/Threads.h"
