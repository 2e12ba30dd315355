#pragma once
// A game object and a transform of the engine's classes that log their awake
// and consistency calls through Log ("awake GameObject <mode> restrictions
// <restrictions>", "check GameObject", "awake Transform <mode>", "check
// Transform"), then do what the engine's classes do.

#include <string>

#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Transform/Transform.h"

template <void (*Log)(const std::string& line)>
class AwakeLoggingGameObject : public GameObject
{
public:
    AwakeLoggingGameObject(MemoryLabel label, ObjectCreationMode mode) : GameObject(label, mode) {}
    void AwakeFromLoad(int mode) override
    {
        Log("awake GameObject " + std::to_string(mode) + " restrictions " + std::to_string(GetCallRestrictions()));
        GameObject::AwakeFromLoad(mode);
    }
    void CheckConsistency() override
    {
        Log("check GameObject");
        GameObject::CheckConsistency();
    }
};

template <void (*Log)(const std::string& line)>
class AwakeLoggingTransform : public Transform
{
public:
    AwakeLoggingTransform(MemoryLabel label, ObjectCreationMode mode) : Transform(label, mode) {}
    void AwakeFromLoad(int mode) override
    {
        Log("awake Transform " + std::to_string(mode));
        Transform::AwakeFromLoad(mode);
    }
    void CheckConsistency() override
    {
        Log("check Transform");
        Transform::CheckConsistency();
    }
};
