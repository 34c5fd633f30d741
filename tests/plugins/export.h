/* Test plug-ins: exported names, plain or (with TP_UNDERSCORE) with a leading "_". */
#ifndef TP_EXPORT_H
#define TP_EXPORT_H
#include "morvex_plugin.h"
#ifdef TP_UNDERSCORE
#define TP(name) _##name
#else
#define TP(name) name
#endif
#define TP_API __attribute__((visibility("default")))
#endif
