#include "Platform/Host/HeadlessScript.h"

#include "Platform/Host/Foundation/Bundle.h"

#include <charconv>
#include <map>
#include <sstream>

#include "Platform/System/StoredFiles.h"

namespace host
{
namespace
{
// A script of timed input is a few lines per event.
constexpr std::size_t kMaxScriptBytes = 4 << 20;

bool ReadInteger(const std::string& word, int64_t& value)
{
    const char* end = word.data() + word.size();
    auto [ptr, ec] = std::from_chars(word.data(), end, value);
    return ec == std::errc() && ptr == end;
}

bool ReadNumber(const std::string& word, double& value)
{
    const char* end = word.data() + word.size();
    auto [ptr, ec] = std::from_chars(word.data(), end, value);
    return ec == std::errc() && ptr == end && value == value && value < 1e9 && value > -1e9;
}

bool ParsePhase(const std::string& word, TouchPhase& phase)
{
    static const std::map<std::string, TouchPhase> kPhases = {{"began", TouchPhase::Began},
                                                              {"moved", TouchPhase::Moved},
                                                              {"ended", TouchPhase::Ended},
                                                              {"cancelled", TouchPhase::Cancelled}};
    auto found = kPhases.find(word);
    if (found == kPhases.end())
        return false;
    phase = found->second;
    return true;
}

constexpr size_t kMaxTokenDigits = 512;

// Where the JSON value that starts at `start` ends (one past its last
// character), or npos when it does not end on the line: objects and arrays
// by their brackets, texts by their closing quote.
size_t JsonEnd(const std::string& line, size_t start)
{
    int depth = 0;
    bool inText = false;
    for (size_t i = start; i < line.size(); ++i)
    {
        const char c = line[i];
        if (inText)
        {
            if (c == '\\')
                ++i;
            else if (c == '"')
            {
                inText = false;
                if (depth == 0)
                    return i + 1;
            }
            continue;
        }
        if (c == '"')
            inText = true;
        else if (c == '{' || c == '[')
            ++depth;
        else if ((c == '}' || c == ']') && --depth == 0)
            return i + 1;
        else if (depth == 0)
            return std::string::npos;
    }
    return std::string::npos;
}

// The JSON argument after the command, up to an optional comment; the reason
// when there is none or it is not JSON.
std::string ReadJsonArgument(const std::string& rest, Value& value)
{
    const size_t start = rest.find_first_not_of(" \t\r");
    if (start == std::string::npos || rest[start] == '#')
        return "no JSON argument";
    const size_t end = JsonEnd(rest, start);
    if (end == std::string::npos)
        return "the JSON argument does not end on the line";
    const size_t after = rest.find_first_not_of(" \t\r", end);
    if (after != std::string::npos && rest[after] != '#')
        return "only a comment may follow the JSON argument";
    std::string error;
    if (!ParseJsonValue(rest.substr(start, end - start), value, error))
        return "the JSON argument is not JSON: " + error;
    return "";
}

bool ReadHexBytes(const std::string& word, std::vector<uint8_t>& bytes)
{
    if (word.empty() || word.size() % 2 != 0 || word.size() > kMaxTokenDigits)
        return false;
    bytes.clear();
    for (size_t i = 0; i < word.size(); i += 2)
    {
        uint8_t byte = 0;
        auto [ptr, ec] = std::from_chars(word.data() + i, word.data() + i + 2, byte, 16);
        if (ec != std::errc() || ptr != word.data() + i + 2)
            return false;
        bytes.push_back(byte);
    }
    return true;
}

// The notification commands, whose JSON arguments are read from the raw
// rest of the line; the reason a line is wrong or empty when it parsed.
std::string ParseNotificationLine(const std::string& command, const std::string& rest, ScriptEvent& event)
{
    std::vector<std::string> words;
    std::istringstream wordStream(rest.substr(0, rest.find('#')));
    for (std::string word; wordStream >> word;)
        words.push_back(word);
    if (command == "device-token")
    {
        event.kind = ScriptEvent::Kind::DeviceToken;
        return words.size() == 1 && ReadHexBytes(words[0], event.token)
                   ? ""
                   : "device-token needs the token as an even number of hexadecimal digits (at most 512)";
    }
    if (command == "registration-failed")
    {
        event.kind = ScriptEvent::Kind::RegistrationFailure;
        event.error.domain = "HostRemoteNotificationErrorDomain";
        event.error.code = 3000;
        if (words.empty())
            return "";
        Value description;
        if (!ReadJsonArgument(rest, description).empty() || description.GetKind() != Value::Kind::Text)
            return "registration-failed takes the error's description as a JSON text, or nothing";
        event.error.localizedDescription = description.AsText();
        return "";
    }
    Value argument;
    const bool local = command == "local-notification";
    event.kind = local ? ScriptEvent::Kind::LocalNotification : ScriptEvent::Kind::RemoteNotification;
    std::string reason = ReadJsonArgument(rest, argument);
    if (reason.empty() && argument.GetKind() != Value::Kind::Dictionary)
        reason = "the argument must be a JSON object";
    if (reason.empty() && local)
        LocalNotification::FromValue(argument, event.localNotification, reason);
    if (reason.empty() && !local)
        event.payload = std::move(argument);
    return reason.empty() ? "" : command + ": " + reason;
}

// A typed text: one JSON text, UTF-8, at most kMaxTextInputBytes bytes.
std::string ParseTextLine(const std::string& rest, ScriptEvent& event)
{
    event.kind = ScriptEvent::Kind::Text;
    Value text;
    if (!ReadJsonArgument(rest, text).empty() || text.GetKind() != Value::Kind::Text)
        return "text needs the typed text as a JSON text";
    if (!IsValidUtf8(text.AsText()))
        return "the typed text is not UTF-8";
    if (text.AsText().size() > kMaxTextInputBytes)
        return "the typed text is longer than " + std::to_string(kMaxTextInputBytes) + " bytes";
    event.text = text.AsText();
    return "";
}

constexpr int64_t kMaxScriptController = 15;

// The controller commands: the reason a line is wrong, or empty.
std::string ParseControllerLine(const std::vector<std::string>& words, ScriptEvent& event)
{
    static const std::map<std::string, std::pair<ScriptEvent::Kind, size_t>> kCommands = {
        {"controller-connect", {ScriptEvent::Kind::ControllerConnect, 3}},
        {"controller-disconnect", {ScriptEvent::Kind::ControllerDisconnect, 3}},
        {"controller-press", {ScriptEvent::Kind::ControllerPress, 5}},
        {"controller-move", {ScriptEvent::Kind::ControllerMove, 5}},
        {"controller-pause", {ScriptEvent::Kind::ControllerPause, 3}}};
    const std::string& command = words[1];
    const auto found = kCommands.find(command);
    if (found == kCommands.end())
        return "unknown command '" + command + "'";
    const auto& [kind, wordCount] = found->second;
    event.kind = kind;
    if (words.size() != wordCount)
        return wordCount == 3                               ? command + " needs: <controller>"
               : kind == ScriptEvent::Kind::ControllerPress ? command + " needs: <controller> <button> down|up"
                                                            : command + " needs: <controller> <axis> <value>";
    if (!ReadInteger(words[2], event.controller) || event.controller < 0 || event.controller > kMaxScriptController)
        return "the controller must be a whole number from 0 to " + std::to_string(kMaxScriptController);
    if (kind == ScriptEvent::Kind::ControllerPress)
    {
        if (!ControllerButtonFromName(words[3], event.button))
            return "unknown controller button '" + words[3] + "'";
        if (words[4] != "down" && words[4] != "up")
            return "a controller button goes down or up";
        event.pressed = words[4] == "down";
    }
    if (kind == ScriptEvent::Kind::ControllerMove)
    {
        if (!ControllerAxisFromName(words[3], event.axis))
            return "unknown controller axis '" + words[3] + "' (leftx, lefty, rightx, righty)";
        if (!ReadNumber(words[4], event.value) || event.value < -1.0 || event.value > 1.0)
            return "an axis value is a number from -1 to 1";
    }
    return "";
}

bool IsNotificationCommand(const std::string& command)
{
    return command == "local-notification" || command == "remote-notification" || command == "device-token" ||
           command == "registration-failed";
}

// The reason a line is wrong, or empty when it parsed into `event`.
std::string ParseLine(const std::vector<std::string>& words, ScriptEvent& event)
{
    if (!ReadInteger(words[0], event.refresh) || event.refresh < 1)
        return "the refresh number must be a whole number from 1";
    if (words.size() < 2)
        return "a command must follow the refresh number";
    static const std::map<std::string, ScriptEvent::Kind> kSimple = {
        {"resign", ScriptEvent::Kind::Resign},
        {"activate", ScriptEvent::Kind::Activate},
        {"background", ScriptEvent::Kind::Background},
        {"foreground", ScriptEvent::Kind::Foreground},
        {"memory-warning", ScriptEvent::Kind::MemoryWarning},
        {"quit", ScriptEvent::Kind::Quit},
        {"screen-disconnect", ScriptEvent::Kind::ScreenDisconnect}};
    const std::string& command = words[1];
    if (auto simple = kSimple.find(command); simple != kSimple.end())
    {
        event.kind = simple->second;
        return words.size() == 2 ? "" : "'" + command + "' takes no arguments";
    }
    if (command == "key")
    {
        static const std::map<std::string, TextKey> kKeys = {
            {"return", TextKey::Return}, {"escape", TextKey::Escape}, {"backspace", TextKey::Backspace}};
        event.kind = ScriptEvent::Kind::TextKey;
        const auto key = words.size() == 3 ? kKeys.find(words[2]) : kKeys.end();
        if (key == kKeys.end())
            return "key needs: return, escape or backspace";
        event.textKey = key->second;
        return "";
    }
    if (command == "press")
    {
        event.kind = ScriptEvent::Kind::KeyboardKey;
        if (words.size() != 4)
            return "press needs: <key> down|up";
        const std::string& key = words[2];
        if (key == "space")
            event.key = ' ';
        else if (key.size() == 1 && key[0] >= '0' && key[0] <= '9')
            event.key = key[0];
        else
            return "unknown key '" + key + "' (0-9, space)";
        if (words[3] != "down" && words[3] != "up")
            return "a key goes down or up";
        event.pressed = words[3] == "down";
        return "";
    }
    if (command.rfind("controller-", 0) == 0)
        return ParseControllerLine(words, event);
    if (command == "screenshot")
    {
        event.kind = ScriptEvent::Kind::Screenshot;
        if (words.size() != 3)
            return "screenshot needs: <file> (one word)";
        event.text = words[2];
        return "";
    }
    if (command == "touch")
    {
        event.kind = ScriptEvent::Kind::Touch;
        if (words.size() != 6)
            return "touch needs: <finger> <phase> <x> <y>";
        if (!ReadInteger(words[2], event.finger) || event.finger < 0)
            return "the finger must be a whole number from 0";
        if (!ParsePhase(words[3], event.phase))
            return "the phase must be began, moved, ended or cancelled";
        if (!ReadNumber(words[4], event.location.x) || !ReadNumber(words[5], event.location.y))
            return "the position must be two numbers";
        return "";
    }
    if (command == "resize" || command == "screen-connect")
    {
        event.kind = command == "resize" ? ScriptEvent::Kind::Resize : ScriptEvent::Kind::ScreenConnect;
        if (words.size() != 4 && words.size() != 5)
            return command + " needs: <width> <height> [<scale>]";
        if (!ReadNumber(words[2], event.size.width) || !ReadNumber(words[3], event.size.height) ||
            event.size.width < 1 || event.size.height < 1)
            return "the size must be two numbers of at least 1";
        if (words.size() == 5 && (!ReadNumber(words[4], event.scale) || event.scale <= 0))
            return "the scale must be a positive number";
        return "";
    }
    return "unknown command '" + command + "'";
}
// A controller is used only between its connection and its disconnection.
std::string CheckControllerOrder(const ScriptEvent& event, std::map<int64_t, bool>& connected)
{
    using Kind = ScriptEvent::Kind;
    if (event.kind != Kind::ControllerConnect && event.kind != Kind::ControllerDisconnect &&
        event.kind != Kind::ControllerPress && event.kind != Kind::ControllerMove &&
        event.kind != Kind::ControllerPause)
        return "";
    bool& isConnected = connected[event.controller];
    const std::string name = "controller " + std::to_string(event.controller);
    if (event.kind == Kind::ControllerConnect)
    {
        if (isConnected)
            return name + " is connected already";
        isConnected = true;
        return "";
    }
    if (!isConnected)
        return name + " is not connected";
    if (event.kind == Kind::ControllerDisconnect)
        isConnected = false;
    return "";
}
}  // namespace

bool ParseHeadlessScript(const std::string& text, std::vector<ScriptEvent>& events, std::string& error)
{
    events.clear();
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    std::map<int64_t, bool> fingerDown;
    std::map<int64_t, bool> controllerConnected;
    int64_t lastRefresh = 0;
    int64_t connectedScreens = 0;
    while (std::getline(lines, line))
    {
        ++lineNumber;
        // The refresh and the command come first; a notification command's
        // JSON argument may hold '#', so its rest of the line is kept whole.
        std::istringstream head(line);
        std::string refreshWord, command;
        head >> refreshWord >> command;
        std::string rest;
        std::getline(head, rest);
        ScriptEvent event;
        std::string reason;
        if (!refreshWord.empty() && refreshWord[0] != '#' && (IsNotificationCommand(command) || command == "text"))
        {
            if (!ReadInteger(refreshWord, event.refresh) || event.refresh < 1)
                reason = "the refresh number must be a whole number from 1";
            else if (command == "text")
                reason = ParseTextLine(rest, event);
            else
                reason = ParseNotificationLine(command, rest, event);
        }
        else
        {
            if (const size_t hash = line.find('#'); hash != std::string::npos)
                line.resize(hash);
            std::istringstream wordStream(line);
            std::vector<std::string> words;
            for (std::string word; wordStream >> word;)
                words.push_back(word);
            if (words.empty())
                continue;
            reason = ParseLine(words, event);
        }
        if (reason.empty() && event.refresh < lastRefresh)
            reason = "refresh " + std::to_string(event.refresh) + " comes after refresh " + std::to_string(lastRefresh);
        if (reason.empty() && event.kind == ScriptEvent::Kind::Touch)
        {
            bool& down = fingerDown[event.finger];
            if (event.phase == TouchPhase::Began && down)
                reason = "finger " + std::to_string(event.finger) + " began again before it ended";
            else if (event.phase != TouchPhase::Began && !down)
                reason = "finger " + std::to_string(event.finger) + " has not begun";
            else
                down = event.phase == TouchPhase::Began || event.phase == TouchPhase::Moved;
        }
        if (reason.empty())
            reason = CheckControllerOrder(event, controllerConnected);
        if (reason.empty() && event.kind == ScriptEvent::Kind::ScreenConnect)
            ++connectedScreens;
        if (reason.empty() && event.kind == ScriptEvent::Kind::ScreenDisconnect && connectedScreens-- == 0)
            reason = "no connected screen to disconnect";
        if (!reason.empty())
        {
            error = "line " + std::to_string(lineNumber) + ": " + reason;
            events.clear();
            return false;
        }
        lastRefresh = event.refresh;
        events.push_back(event);
    }
    return true;
}

bool LoadHeadlessScript(const std::string& path, std::vector<ScriptEvent>& events, std::string& error)
{
    std::string text;
    std::string reason;
    const StoredFileRead read = ReadFileBounded(path, kMaxScriptBytes, text, reason);
    if (read != StoredFileRead::Read)
    {
        error =
            read == StoredFileRead::Missing ? "cannot open the script " + path : "cannot read the script: " + reason;
        return false;
    }
    if (!ParseHeadlessScript(text, events, error))
    {
        error = path + ": " + error;
        return false;
    }
    return true;
}

}  // namespace host
