#include "Runtime/ObjectModel/Messages/MessageTablePrinter.h"

#include <cstdio>

#include "Runtime/ObjectModel/Messages/MessageHandler.h"
#include "Runtime/ObjectModel/Types/TypeRecord.h"

std::string FormatMessageTable(const MessageHandler& handler)
{
    std::string out;
    for (const ObjectMessage* message : handler.GetDeclaredMessages())
    {
        char line[256];
        std::snprintf(line, sizeof(line), "%d %s %u %s", message->messageId, message->name, message->options,
                      message->parameterType ? message->parameterType->className : "-");
        out += line;
        if (message->scriptParameterTypeName)
        {
            out += ' ';
            out += message->scriptParameterTypeName;
        }
        out += '\n';
    }
    return out;
}
