#include "History_Access.h"

// Windows tells a refused file apart when it opens it; who may read it is the folder's
// access list, which its Security tab shows better than a line here.
std::optional<std::string> Read_Denied(const std::string&) { return std::nullopt; }
