// The engine's edge: no exception leaves a public call.
#pragma once

#include <new>
#include <string>

#include <splitmerge/errors.h>

namespace engine {

// Runs body, which returns a Status; an exception it lets out becomes one.
template <class Body>
Status Guard(Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return Status(Fault::OutOfMemory);
    } catch (...) {
        return Status(Fault::ReadError);
    }
}

// The outcome as the record calls give it: true, or false with the description.
inline bool Report(const Status& status, std::string& strErrMsg) noexcept {
    if (status.ok()) return true;
    try {
        strErrMsg = status.Describe();
    } catch (...) {
        strErrMsg.clear();  // out of memory even for the description
    }
    return false;
}

}  // namespace engine
