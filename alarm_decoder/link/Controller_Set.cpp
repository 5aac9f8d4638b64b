#include "Controller_Set.h"

Controller_Set::Controller_Set(const std::vector<Controller_Settings>& Controllers) {
    Readers_.reserve(Controllers.size());
    for (const Controller_Settings& Settings : Controllers) {
        Serial_Line* Line = nullptr;
        if (!Settings.Is_Tcp()) {
            std::unique_ptr<Serial_Line>& Shared = Lines_[Serial_Line_Key(Settings.Serial_Port)];
            if (!Shared)
                Shared = std::make_unique<Serial_Line>(Settings);
            Line = Shared.get();
        }
        Readers_.push_back(std::make_unique<Controller_Reader>(Settings, Line));
    }
}

Controller_Set::~Controller_Set() { Readers_.clear(); }
