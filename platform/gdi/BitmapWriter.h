#pragma once
// Writes a bitmap as a device-independent .bmp file (uncompressed, bottom row first).

#include <QImage>
#include <QString>

// The colour depth follows the device the bitmap is shown on: bitsPerPixel × planes of that device
// gives 1, 4 or 8 bits with a colour table, anything above 8 gives 24 bits. Written whole or not
// at all (fsio::WholeFile): false, with `*error` set to the writer's error, when the file cannot
// be written, a file of that name left as it was; a device or a pipe of that name is refused.
bool SaveBitmapToFile(const QImage& bitmap, const QString& fileName, int deviceBitsPerPixel = 32,
                      int* error = nullptr);

// The bytes SaveBitmapToFile writes.
QByteArray EncodeDeviceIndependentBitmap(const QImage& bitmap, int deviceBitsPerPixel);
