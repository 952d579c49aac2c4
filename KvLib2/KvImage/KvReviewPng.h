// The pictures that tests and tools render for a person to look at (review sheets, contact
// sheets): written in one place, so that they all come out alike.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win32/KvWinTypes.h"

// Writes `rgb` (8-bit red, green, blue, rows top first, width * height * 3 bytes) as
// FOLDER/NAME.png, making FOLDER when it is missing. False when the file cannot be written
// (full disk), which then leaves the picture that was there and no part of the new one.
bool KvWriteReviewPng(const std::string& folder, const std::string& name, LONG width, LONG height,
                      const uint8_t* rgb);
