// The engine's edge: no exception leaves a record operation.
#pragma once

#include <new>
#include <string>

#include "errors.h"

namespace engine {

// Runs body; an exception it lets out becomes false with a description.
template <class Body>
bool Guarded(std::string& strErrMsg, const std::string& path, bool bWriting, Body&& body) noexcept {
    Fault fault = bWriting ? Fault::WriteError : Fault::ReadError;
    try {
        return body();
    } catch (const std::bad_alloc&) {
        fault = Fault::OutOfMemory;
    } catch (...) {
    }
    try {
        strErrMsg = Describe(fault, fault == Fault::OutOfMemory ? std::string() : path);
    } catch (...) {
        strErrMsg.clear();  // out of memory even for the description
    }
    return false;
}

}  // namespace engine
