#include "Alarm_Decode.h"

int main(int argc, char** argv) { return Run_Alarm_Decode(argc, argv); }
