#include "History_Window_Maker.h"

#include <QtGlobal>

// What the decode window looks up once it has loaded this module.
extern "C" Q_DECL_EXPORT History_Window_Maker alarm_history_window_maker() {
    return &Make_History_Window;
}
