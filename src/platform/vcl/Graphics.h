// Colours and mouse cursors, as the class library names them.
#pragma once

#include <cstdint>

using TColor = std::int32_t;   // 0x00BBGGRR, as the class library stores colours
constexpr TColor clBlack = 0x000000;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clWindowText = clBlack;

enum TCursor { crDefault, crArrow, crHandPoint };
