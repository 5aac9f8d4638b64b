#pragma once

#include "Controller_Reader.h"
#include "Serial_Line.h"

#include <map>
#include <memory>
#include <vector>

// The readers of a site's controllers: each TCP controller with a connection of its own, the
// controllers on one serial line sharing it.
class Controller_Set {
public:
    explicit Controller_Set(const std::vector<Controller_Settings>& Controllers);
    ~Controller_Set();

    // In the order given.
    const std::vector<std::unique_ptr<Controller_Reader>>& Readers() const { return Readers_; }

private:
    // Before the readers, so that they go first.
    std::map<QString, std::unique_ptr<Serial_Line>> Lines_;
    std::vector<std::unique_ptr<Controller_Reader>> Readers_;
};
