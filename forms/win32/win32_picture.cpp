#include "forms/win32/win32_picture.h"

#include <windows.h>
#include <wincodec.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>

#include "forms/layout.h"

namespace quastrum::win32 {
namespace {

struct ComRelease {
  void operator()(IUnknown* object) const { object->Release(); }
};
template <class T>
using ComPtr = std::unique_ptr<T, ComRelease>;

// The longest side of a JPEG that is decoded: a file that claims more is
// refused before its rows are allocated.
constexpr UINT kLongestSide = 0x4000;

template <class Function>
Function procedure(HMODULE module, const char* name) {
  // GetProcAddress hands out every function under one generic type.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// Decodes a JPEG with the imaging component into `rows`, top-down, 32 bits a
// pixel (blue, green, red, unused), and returns the view of them.
std::optional<forms::BitmapView> decodeJpeg(IWICImagingFactory& factory, std::span<const std::uint8_t> file,
                                            std::vector<std::uint32_t>& rows) {
  IWICStream* rawStream = nullptr;
  if (FAILED(factory.CreateStream(&rawStream))) return std::nullopt;
  ComPtr<IWICStream> stream(rawStream);
  // The stream only reads; the API merely lacks a const.
  if (FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(file.data()), static_cast<DWORD>(file.size())))) {
    return std::nullopt;
  }
  IWICBitmapDecoder* rawDecoder = nullptr;
  if (FAILED(factory.CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand, &rawDecoder))) {
    return std::nullopt;
  }
  ComPtr<IWICBitmapDecoder> decoder(rawDecoder);
  IWICBitmapFrameDecode* rawFrame = nullptr;
  if (FAILED(decoder->GetFrame(0, &rawFrame))) return std::nullopt;
  ComPtr<IWICBitmapFrameDecode> frame(rawFrame);
  IWICFormatConverter* rawConverter = nullptr;
  if (FAILED(factory.CreateFormatConverter(&rawConverter))) return std::nullopt;
  ComPtr<IWICFormatConverter> converter(rawConverter);
  if (FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppBGR, WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom))) {
    return std::nullopt;
  }
  UINT width = 0;
  UINT height = 0;
  if (FAILED(converter->GetSize(&width, &height)) || width == 0 || height == 0 || width > kLongestSide ||
      height > kLongestSide) {
    return std::nullopt;
  }
  rows.assign(std::size_t{width} * height, 0);
  const UINT stride = width * 4;
  if (FAILED(converter->CopyPixels(nullptr, stride, stride * height, reinterpret_cast<BYTE*>(rows.data())))) {
    return std::nullopt;
  }
  forms::BitmapView view;
  view.width = static_cast<std::int32_t>(width);
  view.height = static_cast<std::int32_t>(height);
  view.bottomUp = false;
  view.bitsPerPixel = 32;
  view.rows = std::span(reinterpret_cast<const std::uint8_t*>(rows.data()), rows.size() * sizeof(std::uint32_t));
  view.rowLength = stride;
  return view;
}

}  // namespace

// COM and the imaging factory, loaded and initialised the first time a JPEG
// asks for the factory.
class Imaging::Com {
 public:
  Com() = default;
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  ~Com();

  // The imaging factory, or nullptr when COM or the component is unavailable.
  IWICImagingFactory* factory();

 private:
  HMODULE ole32_ = nullptr;
  decltype(&CoUninitialize) uninitialize_ = nullptr;
  bool initialised_ = false;
  ComPtr<IWICImagingFactory> factory_;
};

IWICImagingFactory* Imaging::Com::factory() {
  if (factory_) return factory_.get();
  if (ole32_ == nullptr) ole32_ = LoadLibraryW(L"ole32.dll");
  if (ole32_ == nullptr) return nullptr;
  if (!initialised_) {
    const auto initialize = procedure<decltype(&CoInitializeEx)>(ole32_, "CoInitializeEx");
    uninitialize_ = procedure<decltype(&CoUninitialize)>(ole32_, "CoUninitialize");
    if (initialize == nullptr || uninitialize_ == nullptr ||
        FAILED(initialize(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {
      return nullptr;
    }
    initialised_ = true;
  }
  const auto createInstance = procedure<decltype(&CoCreateInstance)>(ole32_, "CoCreateInstance");
  IWICImagingFactory* created = nullptr;
  if (createInstance != nullptr &&
      SUCCEEDED(createInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                               reinterpret_cast<void**>(&created)))) {
    factory_.reset(created);
  }
  return factory_.get();
}

Imaging::Com::~Com() {
  // The factory goes before COM, and COM before its library.
  factory_.reset();
  if (initialised_) uninitialize_();
  if (ole32_ != nullptr) FreeLibrary(ole32_);
}

void Image::view(const forms::BitmapView& bitmap) {
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = bitmap.width;
  header.biHeight = bitmap.bottomUp ? bitmap.height : -bitmap.height;
  header.biPlanes = 1;
  header.biBitCount = bitmap.bitsPerPixel;
  header.biCompression = BI_RGB;
  header.biClrUsed = static_cast<DWORD>(bitmap.palette.size() / sizeof(RGBQUAD));
  // The colour table follows the header; its entries are RGBQUADs as stored.
  info_.assign((sizeof header + bitmap.palette.size()) / sizeof(std::uint32_t), 0);
  auto* info = reinterpret_cast<std::uint8_t*>(info_.data());
  std::memcpy(info, &header, sizeof header);
  std::copy(bitmap.palette.begin(), bitmap.palette.end(), info + sizeof header);
  bits_ = bitmap.rows.data();
  width_ = bitmap.width;
  height_ = bitmap.height;
}

void Image::draw(void* dc) const {
  StretchDIBits(static_cast<HDC>(dc), 0, 0, width_, height_, 0, 0, width_, height_, bits_,
                reinterpret_cast<const BITMAPINFO*>(info_.data()), DIB_RGB_COLORS, SRCCOPY);
}

Imaging::Imaging() : com_(std::make_unique<Com>()) {}

Imaging::~Imaging() = default;

bool Imaging::prepare(const forms::Picture& picture, Image& image) {
  if (picture.bitmap) {
    image.view(*picture.bitmap);
    return true;
  }
  IWICImagingFactory* factory = com_->factory();
  if (factory == nullptr) return false;
  const std::optional<forms::BitmapView> decoded = decodeJpeg(*factory, picture.bytes, image.decoded_);
  if (!decoded) return false;
  image.view(*decoded);
  return true;
}

}  // namespace quastrum::win32
