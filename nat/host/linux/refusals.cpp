#include "nat/host/linux/refusals.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace nat {

namespace {

struct refused {
    const char* path;
    int error;
    const char* group;  // the Debian group that may open the device
};

// Absent is not refused: a machine without a framebuffer or a mouse gets the runtime's
// messages alone, as before.
bool told(const refused& r) { return r.error != 0 && r.error != ENOENT; }
bool denied(const refused& r) { return r.error == EACCES || r.error == EPERM; }

}  // namespace

std::string refusals(const linuxhost& h, bool oncard) {
    // A touchscreen's event device belongs to the mouse's group: the group is named once.
    const refused devices[] = {{h.fbpath, oncard ? 0 : h.fberror, "video"},
                               {h.micepath, h.miceerror, "input"},
                               {h.evrefused.c_str(), h.evrefused.empty() ? 0 : h.everror, "input"}};
    std::string line, groups, commands;
    int joins = 0;
    for (const refused& r : devices) {
        if (!told(r)) continue;
        if (!line.empty()) line += "; ";
        line += std::string(r.path) + " could not be opened: " + std::strerror(r.error);
        if (!denied(r) || (joins && groups.find(r.group) != std::string::npos)) continue;
        groups += joins ? std::string(" and ") + r.group : std::string(r.group);
        commands += std::string(joins ? "; " : "") + "sudo adduser \"$USER\" " + r.group;
        joins++;
    }
    if (line.empty()) return line;
    line += ".";
    if (joins)
        line += " Add yourself to the " + groups + (joins > 1 ? " groups (" : " group (") + commands +
                ") and log in again.";
    return line;
}

void tellrefusals(const linuxhost& h, bool oncard) {
    std::string line = refusals(h, oncard);
    if (line.empty()) return;
    line += "\n";
    // Best effort: standard error may be closed, and there is nothing left to tell then.
    if (write(2, line.data(), line.size()) < 0) return;
}

}  // namespace nat
