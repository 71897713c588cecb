// KvdMaker --batch: the packing run without a window, for scripts.
#pragma once

#include <ostream>

#include "commandline.h"
#include "convert/converter.h"

namespace kvd::packer {

// Runs the packing run over the request; its messages go to err. Gives the exit status: 0 the
// document was made, 1 it was not.
int RunBatch(const BatchRequest& request, OfficeConverter& converter, std::ostream& err);

}  // namespace kvd::packer
