// The outcome of an engine operation: what went wrong first, and with which file.
#pragma once

#include <cstddef>
#include <string>

namespace varnowel {

enum class Fault {
  None,
  LayerNotFound,       // a layer file does not open
  LayerUnsupported,    // not a picture file of a kind that can be read (see Refusal)
  LayerDamaged,        // cut short in its masks, palette or pixels, or pixels that do not decode
  SizesDiffer,         // layers of different width or height
  TooLarge,            // the picture does not fit a BMP file or memory
  OutputOpenFailed,    // the output file, or a scratch file of a photo's rows, cannot be made
  OutputWriteFailed,   // writing or closing the output, or writing such a scratch file, failed
  Stopped,             // the run was asked to stop; nothing is told of it
};

// Why a layer file that opens is not read (Fault::LayerUnsupported).
enum class Refusal {
  None,
  UnknownFormat,   // no BMP, PNG, JPEG or GIF: the file starts otherwise
  NoCodec,         // a PNG, JPEG or GIF where the platform has no codec for it
  JpegColours,     // a JPEG in CMYK, YCCK or other colours than gray, YCbCr and RGB
  JpegCoding,      // a JPEG coding the codec does not decode (12 bits a sample, lossless)
  NotBmp,          // "BM", but too short for its headers
  UnknownHeader,   // an information header of a size no BMP writer uses
  Planes,          // a plane count other than 1
  BitCount,        // a bit count no BMP has, or 64
  Jpeg,            // a JPEG picture inside the BMP
  Png,             // a PNG picture inside the BMP
  Huffman,         // OS/2 1-bit Huffman coding
  Rle24,           // OS/2 24-bit run lengths
  TopDownRle,      // run lengths with the top row first
  Compression,     // a compression unknown or unfit for the bit count
  Masks,           // colour masks empty, overlapping, not one run of bits, or beyond a pixel
  Inconsistent,    // sizes or offsets the header cannot mean (pixels inside the headers, ...)
};

struct Status {
  Fault fault = Fault::None;
  std::string path;  // the file concerned, when there is one
  Refusal refusal = Refusal::None;  // for LayerUnsupported

  bool ok() const { return fault == Fault::None; }
};

// What a check, a run or a preview of several layers came to: ok, or the first fault and the
// index of the layer it concerns among those given (0 for a fault of no one layer).
struct Outcome {
  Status status;
  std::size_t culprit = 0;
};

}  // namespace varnowel
