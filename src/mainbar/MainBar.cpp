#include "mainbar/MainBar.h"

TMainBar* MainBar = nullptr;

TMainBar::~TMainBar() = default;

void SetMainBar(TMainBar* bar) { MainBar = bar; }
