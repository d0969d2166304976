#include "browser/bridge/ExternalDispatcher.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Bstr.h"
#include "platform/core/CodePage.h"
#include "platform/core/Variant.h"

namespace {

struct ReleaseReference {
  void operator()(IDispatch* object) const { object->Release(); }
};
// The reference the source handed over, given back however the request ends.
using DispatchReference = std::unique_ptr<IDispatch, ReleaseReference>;

// A call's arguments, each cleared (its BSTR freed) when the call is over.
class ArgumentArray {
 public:
  explicit ArgumentArray(std::size_t count) : m_values(count) {
    for (VARIANTARG& value : m_values) VariantInit(&value);
  }
  ArgumentArray(const ArgumentArray&) = delete;
  ArgumentArray& operator=(const ArgumentArray&) = delete;
  ~ArgumentArray() {
    for (VARIANTARG& value : m_values) VariantClear(&value);
  }

  VARIANTARG& operator[](std::size_t index) { return m_values[index]; }
  VARIANTARG* Data() { return m_values.empty() ? nullptr : m_values.data(); }
  UINT Count() const { return static_cast<UINT>(m_values.size()); }

 private:
  std::vector<VARIANTARG> m_values;
};

bridge::Reply MakeReply(bridge::Reply::Kind kind, DISPID dispid = 0, std::string utf8 = {}) {
  bridge::Reply reply;
  reply.kind = kind;
  reply.dispid = dispid;
  reply.utf8 = std::move(utf8);
  return reply;
}

// The whole text of a BSTR, NUL characters included.
std::string Utf8Of(BSTR text) {
  if (!text) return {};
  return codepage::WideToUtf8(std::u16string_view(text, SysStringLen(text)));
}

bridge::Reply Read(IDispatch& object, const std::string& name) {
  std::u16string wide = codepage::Utf8ToWide(name);
  OLECHAR* names[] = {wide.data()};
  DISPID dispid = DISPID_UNKNOWN;
  if (FAILED(object.GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &dispid))) {
    return MakeReply(bridge::Reply::Kind::Unknown);
  }
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  ScopedVariant value;
  const HRESULT result = object.Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none,
                                       value.Ptr(), nullptr, nullptr);
  if (SUCCEEDED(result) && value.Get().vt == VT_BSTR) {
    return MakeReply(bridge::Reply::Kind::Text, 0, Utf8Of(value.Get().bstrVal));
  }
  // A member that has no text to give when read is taken for a method: the
  // script gets a function that calls it.
  return MakeReply(bridge::Reply::Kind::Method, dispid);
}

bridge::Reply Call(IDispatch& object, const bridge::Request& request) {
  const std::size_t count = request.arguments.size();
  ArgumentArray arguments(count);
  for (std::size_t i = 0; i < count; ++i) {
    // Stored last-first, as every dispatch object expects.
    const bridge::Argument& argument = request.arguments[count - 1 - i];
    if (!argument.isText) continue;  // stays VT_EMPTY
    const std::u16string wide = codepage::Utf8ToWide(argument.utf8);
    const BSTR text = SysAllocStringLen(wide.data(), static_cast<unsigned>(wide.size()));
    if (!text) return MakeReply(bridge::Reply::Kind::Error);
    arguments[i].vt = VT_BSTR;
    arguments[i].bstrVal = text;
  }
  DISPPARAMS params{arguments.Data(), nullptr, arguments.Count(), 0};
  ScopedVariant value;
  const HRESULT result = object.Invoke(request.dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params,
                                       value.Ptr(), nullptr, nullptr);
  // A refused call did not happen; the script must not take it for one that returned nothing.
  if (FAILED(result)) return MakeReply(bridge::Reply::Kind::Error);
  if (value.Get().vt == VT_BSTR) return MakeReply(bridge::Reply::Kind::Text, 0, Utf8Of(value.Get().bstrVal));
  return MakeReply(bridge::Reply::Kind::Nothing);
}

}  // namespace

ExternalDispatcher::ExternalDispatcher(ExternalSource source) : m_source(std::move(source)) {}

bridge::Reply ExternalDispatcher::Serve(const bridge::Request& request) const {
  const DispatchReference object(m_source ? m_source() : nullptr);
  if (!object) return MakeReply(bridge::Reply::Kind::Error);
  switch (request.kind) {
    case bridge::Request::Kind::Get:
      return Read(*object, request.name);
    case bridge::Request::Kind::Call:
      return Call(*object, request);
    case bridge::Request::Kind::Hello:
      // The server's own business, never the object's.
      break;
  }
  return MakeReply(bridge::Reply::Kind::Error);
}
