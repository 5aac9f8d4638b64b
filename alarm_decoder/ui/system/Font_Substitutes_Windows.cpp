#include "Form_Layout.h"

// Tahoma, MS Sans Serif and Arial come with Windows itself.
void Install_Font_Substitutes() {}
