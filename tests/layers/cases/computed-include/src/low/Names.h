// Fixture: a header's name defined in another header.
#pragma once

#define VIEW_HEADER <QWidget>
