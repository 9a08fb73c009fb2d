// The machine identifier: a digest of the first disk's serial number as WMI reports it, or of a
// volume serial number when WMI reports none; and the WMI disk information behind it.
#pragma once

#include <windows.h>
#include <wbemidl.h>

#include <functional>
#include <string>

#include "foundation/files.h"
#include "foundation/handles.h"

std::string GetMachineId();
std::string VolumeSerialHex();
int QueryDriveType(const std::string& driveLetter);
std::string DigestSerial(const std::string& text);

// The decisions of GetMachineId and VolumeSerialHex over their sources, which tests replace.
struct MachineIdSources {
  std::function<int(TextArray& names)> listDiskNames;
  std::function<std::string(const std::string& diskName)> diskSerial;
  std::function<std::string()> volumeSerialHex;
};
struct VolumeSerialSources {
  std::function<int(const std::string& driveLetter)> driveType;
  std::function<bool(const std::string& root, DWORD& serial)> volumeSerial;
};
std::string MachineIdFrom(const MachineIdSources& sources);
std::string VolumeSerialHexFrom(const VolumeSerialSources& sources);
MachineIdSources SystemMachineIdSources();
VolumeSerialSources SystemVolumeSerialSources();

// WMI. ConnectWmi leaves COM initialised on the calling thread when it succeeds.
ComPtr<IWbemServices> ConnectWmi(const std::string& nameSpace);
UniqueVariant QueryWmiProperty(const std::string& query, const std::string& property);
std::string VariantToText(const VARIANT& value);
double VariantToNumber(const VARIANT& value);
bool VariantToBool(const VARIANT& value);

// Win32_DiskDrive of "root\CIMV2": one getter per property of the disk with the given name.
class DiskDriveInfo {
 public:
  std::string BuildDiskQuery(const std::string& diskName) const;
  int ListDiskNames(TextArray& names) const;

  std::string GetDescription(const std::string& diskName) const;
  std::string GetFirmwareRevision(const std::string& diskName) const;
  double GetIndex(const std::string& diskName) const;
  std::string GetInterfaceType(const std::string& diskName) const;
  std::string GetManufacturer(const std::string& diskName) const;
  bool GetMediaLoaded(const std::string& diskName) const;
  std::string GetMediaType(const std::string& diskName) const;
  std::string GetModel(const std::string& diskName) const;
  double GetPartitions(const std::string& diskName) const;
  std::string GetPNPDeviceID(const std::string& diskName) const;
  std::string GetSCSIBus(const std::string& diskName) const;
  std::string GetSCSILogicalUnit(const std::string& diskName) const;
  std::string GetSCSIPort(const std::string& diskName) const;
  std::string GetSCSITargetId(const std::string& diskName) const;
  double GetSectorsPerTrack(const std::string& diskName) const;
  std::string GetSerialNumber(const std::string& diskName) const;
  double GetSignature(const std::string& diskName) const;
  double GetSize(const std::string& diskName) const;
  double GetTotalCylinders(const std::string& diskName) const;
  double GetTotalHeads(const std::string& diskName) const;
  double GetTotalSectors(const std::string& diskName) const;
  double GetTotalTracks(const std::string& diskName) const;
  double GetBytesPerSector(const std::string& diskName) const;

 private:
  std::string Text(const std::string& diskName, const char* property) const;
  double Number(const std::string& diskName, const char* property) const;
};
