#pragma once
// WebP files written by libwebp, for the tests, the benchmarks and the fuzz targets' seeds
// alike: header-only and without GoogleTest (target crd_picture_writers).

#include <QByteArray>

#include <webp/encode.h>

namespace test_support {

// Encodes `picture` as `config` says and frees it: the file's bytes, none when it failed.
inline QByteArray Encoded_Webp(const WebPConfig& config, WebPPicture& picture) {
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = &writer;
  const bool encoded = WebPEncode(&config, &picture);
  WebPPictureFree(&picture);
  QByteArray bytes =
      encoded ? QByteArray(reinterpret_cast<const char*>(writer.mem), qsizetype(writer.size))
              : QByteArray();
  WebPMemoryWriterClear(&writer);
  return bytes;
}

}  // namespace test_support
