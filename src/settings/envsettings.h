#pragma once
#include "settings/system_data.h"
#include <QPoint>

// The settings dialog's part of the settings file.

// The dialog's position in section ENV (0, 0 when missing).
QPoint LoadEnvPosition(const system_data &sys);

// Written at every close of the dialog: its position (ENV LEFT, TOP), CORP, JITA, FNARULE,
// KOLMT and SELDIR of SYS, OFSX and OFSY of PRINT. Folders and names reach the file when the
// program ends (SaveSettings).
bool SaveEnvSettings(const system_data &sys, const QPoint &position);
