#pragma once
// The object model's row of the start-up order (StartupStep::TypeRegistry) and
// the one point where a program adds classes of its own to it.
//
// The row registers the engine's classes, then the additional classes, then
// numbers every type, assigns the message ids, fills the manager table and
// runs the class initialisers; its removal undoes that in reverse. A test's
// classes registered through an AdditionalClassesScope are therefore
// numbered, initialised and known to the message handler exactly as the
// engine's are, in the order the player starts them.
//
// Contract:
// - Main thread. Make the scope before the row is installed and end it after
//   the row is removed (declare it before the StartupScope that installs the
//   row); making one while the row is installed is refused (asserted: its
//   classes could never be registered).
// - One scope at a time; a second one while one is in place is asserted and
//   left without effect. A scope without a function (null) does nothing.
// - The function runs once per install of the row, on the main thread, with
//   the process-wide registry holding the engine's classes (not yet numbered).

class AdditionalClassesScope
{
public:
    using RegisterClassesFunction = void (*)();

    explicit AdditionalClassesScope(RegisterClassesFunction registerClasses);
    ~AdditionalClassesScope();
    AdditionalClassesScope(const AdditionalClassesScope&) = delete;
    AdditionalClassesScope& operator=(const AdditionalClassesScope&) = delete;

private:
    bool m_Installed = false;
};
