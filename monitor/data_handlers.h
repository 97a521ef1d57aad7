// The ten data-available handlers the monitor installs on its readers. They run on the DDS
// library's listener threads.
#pragma once

#include <norvadds/dds.h>

// Discovery: participants, publications (writers), subscriptions (readers). Up to eight
// samples per notification.
void builtin_dp_dr_on_data_available(const dds_DataReader *reader);
void builtin_pub_dr_on_data_available(const dds_DataReader *reader);
void builtin_sub_dr_on_data_available(const dds_DataReader *reader);

// Descriptions from the monitoring topics. The monitor is the reader's context slot 0.
void dp_desc_dr_on_data_available(const dds_DataReader *reader);
void dw_desc_dr_on_data_available(const dds_DataReader *reader);
void dr_desc_dr_on_data_available(const dds_DataReader *reader);

// Statistics from the monitoring topics. The monitor is the reader's context slot 0.
void dp_stat_dr_on_data_available(const dds_DataReader *reader);
void dw_stat_dr_on_data_available(const dds_DataReader *reader);
void dr_stat_dr_on_data_available(const dds_DataReader *reader);

// ROS 2's node lists ("ros_discovery_info"). Up to eight samples per notification.
void ros_discovery_dr_on_data_available(const dds_DataReader *reader);
