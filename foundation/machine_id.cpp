#include "foundation/machine_id.h"

#include "foundation/text.h"

namespace {

const char kWbemLocatorClsid[] = "{4590f811-1d3a-11d0-891f-00aa004b2e24}";
const char kWbemLocatorIid[] = "{dc12a687-737f-11cf-884d-00aa004b2e24}";
const char kDiskNamespace[] = "root\\CIMV2";
const ULONG kNextTimeoutMs = 2000;

UniqueBstr MakeBstr(const std::string& text) { return UniqueBstr(SysAllocString(AsWide(AnsiToUtf16(text)))); }

std::string TrimBlanks(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

ComPtr<IWbemServices> ConnectServices(const std::string& nameSpace) {
  CLSID clsid;
  IID iid;
  if (FAILED(CLSIDFromString(AsWide(AnsiToUtf16(kWbemLocatorClsid)), &clsid)) ||
      FAILED(IIDFromString(AsWide(AnsiToUtf16(kWbemLocatorIid)), &iid))) {
    return {};
  }
  ComPtr<IWbemLocator> locator;
  if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, locator.put_void()))) return {};
  UniqueBstr resource = MakeBstr(nameSpace);
  ComPtr<IWbemServices> services;
  if (FAILED(locator->ConnectServer(resource.get(), nullptr, nullptr, nullptr, 0, nullptr, nullptr, services.put()))) {
    return {};
  }
  CoSetProxyBlanket(services.get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CALL,
                    RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
  return services;
}

// Runs a WQL query and hands each row to visit; a Next that delivers no row within the time-out
// ends the rows.
template <typename Visit>
void ForEachRow(IWbemServices* services, const std::string& query, Visit visit) {
  UniqueBstr language = MakeBstr("WQL");
  UniqueBstr text = MakeBstr(query);
  ComPtr<IEnumWbemClassObject> rows;
  if (FAILED(services->ExecQuery(language.get(), text.get(), WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY,
                                 nullptr, rows.put()))) {
    return;
  }
  CoSetProxyBlanket(rows.get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CALL,
                    RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
  for (;;) {
    ComPtr<IWbemClassObject> row;
    ULONG returned = 0;
    rows->Next(kNextTimeoutMs, 1, row.put(), &returned);
    if (returned != 1 || !row) return;
    visit(row.get());
  }
}

void GetProperty(IWbemClassObject* row, const std::string& property, UniqueVariant& value) {
  row->Get(AsWide(AnsiToUtf16(property)), 0, value.put(), nullptr, nullptr);
}

UniqueVariant ConvertVariant(const VARIANT& value, VARTYPE type) {
  UniqueVariant converted;
  if (FAILED(VariantChangeType(converted.put(), const_cast<VARIANT*>(&value), 0, type))) converted.put();
  return converted;
}

// Late-bound call of the scripting object: a method with one text argument, or a property.
UniqueVariant Invoke(IDispatch* object, const wchar_t* name, WORD flags, const std::string* textArgument) {
  UniqueVariant result;
  DISPID id = 0;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  if (!object || FAILED(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id))) return result;
  UniqueVariant argument;
  DISPPARAMS params{};
  if (textArgument) {
    VARIANT* slot = argument.put();
    slot->vt = VT_BSTR;
    slot->bstrVal = SysAllocString(AsWide(AnsiToUtf16(*textArgument)));
    params.rgvarg = slot;
    params.cArgs = 1;
  }
  object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result.put(), nullptr, nullptr);
  return result;
}

int ReadDriveType(const std::string& letter) {
  CLSID clsid;
  ComPtr<IDispatch> fileSystem;
  if (FAILED(CLSIDFromProgID(L"scripting.FileSystemObject", &clsid)) ||
      FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, fileSystem.put_void()))) {
    return 0;
  }
  std::string root = letter + ":\\";
  UniqueVariant drive = Invoke(fileSystem.get(), L"GetDrive", DISPATCH_METHOD | DISPATCH_PROPERTYGET, &root);
  if (drive.get().vt != VT_DISPATCH) return 0;
  UniqueVariant type = Invoke(drive.get().pdispVal, L"DriveType", DISPATCH_PROPERTYGET, nullptr);
  return static_cast<int>(VariantToNumber(type.get()));
}

bool ReadVolumeSerial(const std::string& root, DWORD& serial) {
  char volumeName[255];
  char fileSystemName[255];
  DWORD maximumComponentLength = 0;
  DWORD fileSystemFlags = 0;
  return GetVolumeInformationA(root.c_str(), volumeName, 255, &serial, &maximumComponentLength, &fileSystemFlags,
                               fileSystemName, 255) != 0;
}

}  // namespace

std::string GetMachineId() { return MachineIdFrom(SystemMachineIdSources()); }

std::string VolumeSerialHex() { return VolumeSerialHexFrom(SystemVolumeSerialSources()); }

std::string MachineIdFrom(const MachineIdSources& sources) {
  TextArray names;
  std::string id;
  if (sources.listDiskNames(names) > 0 && !names.empty()) id = sources.diskSerial(names[0]);
  if (id.empty()) id = sources.volumeSerialHex();
  return DigestSerial(id);
}

std::string VolumeSerialHexFrom(const VolumeSerialSources& sources) {
  // C: is read when D: is a fixed disk, D: otherwise: the order the identifier has always had.
  std::string drive = sources.driveType("D") == 2 ? "C" : "D";
  DWORD serial = 0;
  if (!sources.volumeSerial(drive + ":\\", serial)) return "";
  char text[16];
  wsprintfA(text, "%X", serial);
  return text;
}

MachineIdSources SystemMachineIdSources() {
  return {[](TextArray& names) { return DiskDriveInfo().ListDiskNames(names); },
          [](const std::string& name) { return DiskDriveInfo().GetSerialNumber(name); },
          [] { return VolumeSerialHex(); }};
}

VolumeSerialSources SystemVolumeSerialSources() { return {QueryDriveType, ReadVolumeSerial}; }

int QueryDriveType(const std::string& driveLetter) {
  ComScope com;
  return ReadDriveType(driveLetter);
}

std::string DigestSerial(const std::string& text) {
  std::string serial = TrimBlanks(text);
  for (const char* removed : {" ", "_", "."}) serial = ReplaceAll(serial, removed, "");
  std::string digest;
  for (size_t i = 0; i < serial.size(); ++i) {
    std::string value = std::to_string(static_cast<int>(static_cast<signed char>(serial[i])));
    digest += i + 1 < serial.size() ? value.substr(value.size() - 1) : value;
  }
  return digest;
}

ComPtr<IWbemServices> ConnectWmi(const std::string& nameSpace) {
  // The process's COM security belongs to the program: the impersonation WMI needs is set on our
  // own proxies (CoSetProxyBlanket) rather than for every COM call of the process.
  HRESULT init = CoInitialize(nullptr);
  ComPtr<IWbemServices> services = ConnectServices(nameSpace);
  // Only an initialisation of our own may be undone: a thread already in another apartment
  // answered RPC_E_CHANGED_MODE and keeps its own.
  if (!services && SUCCEEDED(init)) CoUninitialize();
  return services;
}

UniqueVariant QueryWmiProperty(const std::string& query, const std::string& property) {
  UniqueVariant value;
  ComPtr<IWbemServices> services = ConnectWmi(kDiskNamespace);
  if (!services) return value;
  ForEachRow(services.get(), query, [&](IWbemClassObject* row) { GetProperty(row, property, value); });
  return value;
}

std::string VariantToText(const VARIANT& value) {
  UniqueVariant text = ConvertVariant(value, VT_BSTR);
  if (text.get().vt != VT_BSTR || !text.get().bstrVal) return "";
  return Utf16ToAnsi(WideTextToBytes(text.get().bstrVal));
}

double VariantToNumber(const VARIANT& value) {
  UniqueVariant number = ConvertVariant(value, VT_R8);
  return number.get().vt == VT_R8 ? number.get().dblVal : 0;
}

bool VariantToBool(const VARIANT& value) {
  UniqueVariant flag = ConvertVariant(value, VT_BOOL);
  return flag.get().vt == VT_BOOL && flag.get().boolVal != VARIANT_FALSE;
}

std::string DiskDriveInfo::BuildDiskQuery(const std::string& diskName) const {
  return ReplaceAll("Select * From Win32_DiskDrive WHERE Name='{0}'", "{0}", ReplaceAll(diskName, "\\", "\\\\"));
}

int DiskDriveInfo::ListDiskNames(TextArray& names) const {
  ComPtr<IWbemServices> services = ConnectWmi(kDiskNamespace);
  if (!services) return static_cast<int>(names.size());
  ForEachRow(services.get(), "Select Name From Win32_DiskDrive", [&](IWbemClassObject* row) {
    UniqueVariant name;
    GetProperty(row, "Name", name);
    names.push_back(VariantToText(name.get()));
  });
  return static_cast<int>(names.size());
}

std::string DiskDriveInfo::Text(const std::string& diskName, const char* property) const {
  return VariantToText(QueryWmiProperty(BuildDiskQuery(diskName), property).get());
}

double DiskDriveInfo::Number(const std::string& diskName, const char* property) const {
  return VariantToNumber(QueryWmiProperty(BuildDiskQuery(diskName), property).get());
}

std::string DiskDriveInfo::GetDescription(const std::string& n) const { return Text(n, "Description"); }
std::string DiskDriveInfo::GetFirmwareRevision(const std::string& n) const { return Text(n, "FirmwareRevision"); }
double DiskDriveInfo::GetIndex(const std::string& n) const { return Number(n, "index"); }
std::string DiskDriveInfo::GetInterfaceType(const std::string& n) const { return Text(n, "InterfaceType"); }
std::string DiskDriveInfo::GetManufacturer(const std::string& n) const { return Text(n, "Manufacturer"); }
bool DiskDriveInfo::GetMediaLoaded(const std::string& n) const {
  return VariantToBool(QueryWmiProperty(BuildDiskQuery(n), "MediaLoaded").get());
}
std::string DiskDriveInfo::GetMediaType(const std::string& n) const { return Text(n, "MediaType"); }
std::string DiskDriveInfo::GetModel(const std::string& n) const { return Text(n, "Model"); }
double DiskDriveInfo::GetPartitions(const std::string& n) const { return Number(n, "Partitions"); }
std::string DiskDriveInfo::GetPNPDeviceID(const std::string& n) const { return Text(n, "PNPDeviceID"); }
std::string DiskDriveInfo::GetSCSIBus(const std::string& n) const { return Text(n, "SCSIBus"); }
std::string DiskDriveInfo::GetSCSILogicalUnit(const std::string& n) const { return Text(n, "SCSILogicalUnit"); }
std::string DiskDriveInfo::GetSCSIPort(const std::string& n) const { return Text(n, "scsiport"); }
std::string DiskDriveInfo::GetSCSITargetId(const std::string& n) const { return Text(n, "SCSITargetId"); }
double DiskDriveInfo::GetSectorsPerTrack(const std::string& n) const { return Number(n, "SectorsPerTrack"); }
std::string DiskDriveInfo::GetSerialNumber(const std::string& n) const { return TrimBlanks(Text(n, "SerialNumber")); }
double DiskDriveInfo::GetSignature(const std::string& n) const { return Number(n, "Signature"); }
double DiskDriveInfo::GetSize(const std::string& n) const { return Number(n, "Size"); }
double DiskDriveInfo::GetTotalCylinders(const std::string& n) const { return Number(n, "TotalCylinders"); }
double DiskDriveInfo::GetTotalHeads(const std::string& n) const { return Number(n, "TotalHeads"); }
double DiskDriveInfo::GetTotalSectors(const std::string& n) const { return Number(n, "TotalSectors"); }
double DiskDriveInfo::GetTotalTracks(const std::string& n) const { return Number(n, "TotalTracks"); }
double DiskDriveInfo::GetBytesPerSector(const std::string& n) const { return Number(n, "BytesPerSector"); }
