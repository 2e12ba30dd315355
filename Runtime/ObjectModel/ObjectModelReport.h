#pragma once
// Formats a report of the object model and hands it to the engine's report
// pipeline (ReportMessage) with the given mode and no file. The text is cut at
// 4095 characters.

void ReportObjectModelMessage(int mode, const char* format, ...) __attribute__((format(printf, 2, 3)));
