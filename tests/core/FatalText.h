#pragma once
// The text a fatal error throws out of body, or "(nothing thrown)".
#include <string>
#include <utility>

template <typename BODY>
std::string Fatal(BODY&& body)
{
    try {
        std::forward<BODY>(body)();
    } catch (const char* text) {
        return text;
    }
    return "(nothing thrown)";
}
