#pragma once

#include <jpeglib.h>

#include <csetjmp>
#include <cstdint>
#include <vector>

// A camera photograph, as the benchmarks that read or attach pictures use it.
namespace bench {

using Bytes = std::vector<std::uint8_t>;

// libjpeg reports a fatal error by calling error_exit, which must not return.
struct JpegFailure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};
void jpegFailed(j_common_ptr info);

// A 4000 x 3000 JPEG with a photograph's worth of detail: smooth light with a little sensor
// noise, so that neither JPEG nor PNG finds it trivially compressible. Made once; empty when
// it could not be made.
const Bytes& photograph();

}  // namespace bench
