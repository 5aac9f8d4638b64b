#include "Application_Windows.h"

int main(int argc, char** argv) { return Run_Alarm_Decoder(argc, argv); }
