// Internal to the platform layer: a header no other library includes.
#pragma once
