// Symbol export for the public entry points; everything else is hidden.
#pragma once

#if defined(KIV_BUILDING_LIBRARY)
#define KIV_API __attribute__((visibility("default")))
#else
#define KIV_API
#endif
