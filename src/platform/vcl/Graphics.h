// Colours and mouse cursors, as the class library names them. The colour type
// and its named constants are the ones the highlighting scheme uses
// (syntax/SchemeTypes.h, plain C++), so that both can be used together.
#pragma once

#include <cstdint>

#include "syntax/SchemeTypes.h"

// The face of buttons, also the colour of a locked input field.
constexpr TColor clBtnFace = SystemColor(15);
// The system colour of disabled and greyed text.
constexpr TColor clGrayText = SystemColor(17);

// crAppStart: the program works in the background and still answers.
enum TCursor { crDefault, crArrow, crHandPoint, crHourGlass, crAppStart };
