#pragma once

#include "Command_Line.h"
#include "Controller_Settings.h"

#include <QString>

#include <vector>

// Which controllers and which alarm history a command line means.

// The alarm history: the one the controller file names, else --history, else the one it means
// by the rule every program follows (History_Location: the service's for the site's folder,
// the user's elsewhere); without a controller file --history, else the user's. File "" where
// there is none; Whose: why it is that one, for a person reading what came of it.
struct History_Choice {
    QString File;
    QString Whose;
};
History_Choice Choose_History(const Decode_Options& Options, const Controller_File* File);

// The controllers --only names, in the file's order, added to Chosen; or the message saying
// which name the file does not have.
QString Choose_Controllers(const Decode_Options& Options, const Controller_File& File,
                           std::vector<Controller_Settings>& Chosen);
