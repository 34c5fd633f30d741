#pragma once

// The interface language: English when the message file "morvex.mes" is found at start-up, else Japanese.

// 1 when the English interface is active, 0 for Japanese.
extern int g_english;
