/*
 * Makes INI section and key names count exactly as written.
 */
#include "Ini_Case.h"

const Qt::CaseSensitivity Ini_Name_Case = Qt::CaseSensitive;
