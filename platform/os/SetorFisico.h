#pragma once
// The physical sector of the disk that holds a folder, as the kernel reports
// it (/sys/block/<disk>/queue/physical_block_size). A disk that writes 4 KB
// physically (4 KB sectors, "512e" disks, SSDs) writes each 4096-byte page of
// the database whole; one that writes 512-byte sectors can be cut by a power
// loss in the middle of a page.

#include <QString>

namespace pdv::os {

struct SetorFisico {
    // The disk's name in /sys/block ("sda", "nvme0n1"); empty when unknown.
    QString disco;
    // Bytes of its physical and logical sectors; 0 when unknown (a folder on
    // tmpfs, overlay or a share has no disk of its own).
    int fisico = 0;
    int logico = 0;

    bool conhecido() const { return fisico > 0; }
    // A 4096-byte page can be written in part by a power cut.
    bool setoresDe512() const { return fisico > 0 && fisico < 4096; }
};

// The sector of the disk that holds `pasta` (of its nearest existing
// parent): its device number led to /sys/dev/block/MAJ:MIN, a partition to
// the disk it belongs to. `raizSys` is where sysfs is found: "/sys", unless
// PDV_SYSFS names another root (a test's fake disk).
SetorFisico setorFisico(const QString &pasta, const QString &raizSys = QString());

// What the station and the tool say once when a database's disk writes
// 512-byte physical sectors; empty when it does not or is unknown.
QString avisoSetor512(const QString &pasta, const SetorFisico &s);

}
