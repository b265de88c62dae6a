#pragma once

// The record of the running print job.
struct printout_data {
    // The print offsets of the job in page units (tenths of a millimetre), copied from the
    // settings when the job starts; every coordinate of the list is shifted by them.
    int ofsx = 0;
    int ofsy = 0;
    // Index into the result list from which the next record still to print is looked for:
    // every record before it has been drawn or was never marked.
    int next = 0;
};
