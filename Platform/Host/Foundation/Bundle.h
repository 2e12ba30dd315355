#pragma once
// Bundle: the application's folder (its executable and its "Data") and its
// information dictionary, read from "Info.json" in the bundle — a JSON
// object of the application's keys ("CFBundleIdentifier",
// "CFBundleShortVersionString", "UISupportedInterfaceOrientations", ...).
//
// Contract:
// - The path is Platform/System's bundle path (the executable's folder
//   unless a tool or test set another).
// - The dictionary is read on first use and kept; a missing file gives an
//   empty dictionary; a file that is not a JSON object is reported through
//   the host log (with the parser's reason and offset) and gives an empty
//   dictionary. ReloadInfo drops the kept one (tests, after SetBundlePath).
// - PathForResource: the bundle path, "/", the name, "." and the type when
//   that file exists; empty otherwise. Names holding "/" or ".." find
//   nothing: resources are files of the bundle folder itself.
// Main thread only.

#include <string>

#include "Platform/Host/Foundation/Value.h"

namespace host
{

class Bundle
{
public:
    static Bundle& Main();

    std::string GetPath() const;
    const Value& GetInfoDictionary();
    // The information dictionary's value for a key, or null.
    const Value* GetInfo(const std::string& key);
    std::string GetIdentifier();
    std::string PathForResource(const std::string& name, const std::string& type) const;

    void ReloadInfo();

private:
    Value m_Info;
    bool m_Loaded = false;
};

// Parses JSON text into a Value (objects into dictionaries, arrays into
// lists, integers into 64-bit integers, other numbers into reals). False,
// with the reason, for text that is not JSON.
bool ParseJsonValue(const std::string& text, Value& out, std::string& error);
// JSON text of a value (pointers and nulls as null). JSON has no data and no
// dates: data is written as its Base64 text and a date as its seconds since
// the reference date, so they read back as text and a real.
std::string WriteJsonValue(const Value& value);
// The typed form of a value: JSON that keeps every kind and type code, so
// data, dates and integers of every width read back as they were (pointers
// as null). For files the host writes and reads itself.
std::string WriteTypedJsonValue(const Value& value);
bool ParseTypedJsonValue(const std::string& text, Value& out, std::string& error);

}  // namespace host
