#include "Platform/Host/Device.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "Platform/Host/NotificationCenter.h"

namespace host
{

Device& Device::Current()
{
    static Device device;
    return device;
}

std::string Device::GetName() const
{
    char name[256] = {};
    if (gethostname(name, sizeof(name) - 1) != 0 || name[0] == '\0')
        return "Linux computer";
    return name;
}

std::string Device::GetSystemVersion() const
{
    utsname names{};
    return uname(&names) == 0 ? names.release : "";
}

std::string Device::GetMachine() const
{
    utsname names{};
    return uname(&names) == 0 ? names.machine : "";
}

int Device::GetUserInterfaceIdiom() const
{
    const char* idiom = std::getenv("OMBRA_IDIOM");
    return idiom != nullptr && std::strcmp(idiom, "phone") == 0 ? 0 : 1;
}

void Device::SetOrientation(int orientation)
{
    if (orientation == m_Orientation)
        return;
    m_Orientation = orientation;
    if (m_GeneratingNotifications)
        NotificationCenter::Default().Post(kDeviceOrientationDidChangeNotification, this);
}

}  // namespace host
