#pragma once

#include <sys/types.h>

#include <fstream>
#include <string>
#include <string_view>

// What the kernel says of a process the test started, read from /proc.
namespace support {

// The process's state letter (R running, S asleep, T stopped, Z ended but not reaped yet), or
// '?' when there is no such process.
inline char processState(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(") ");  // after the command, which may hold anything
    return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : '?';
}

// Where in the kernel the process's main thread sleeps ("" while it runs).
inline std::string kernelWait(pid_t pid) {
    std::ifstream wait("/proc/" + std::to_string(pid) + "/wchan");
    std::string where;
    std::getline(wait, where);
    return where;
}

// Whether `signal` is in a set of signals of the process's main thread, by the field of its
// status that shows the set: "SigBlk" blocked, "SigIgn" ignored, "SigCgt" caught by a handler,
// "ShdPnd" sent to the process and waiting to be taken.
inline bool signalIn(pid_t pid, std::string_view field, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    const std::string start = std::string(field) + ":";
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(start))
            return (std::stoull(line.substr(start.size()), nullptr, 16) >> (signal - 1)) & 1;
    return false;
}

}  // namespace support
