#pragma once

// The record of the running print job (filled in by the list printing).
struct printout_data {
    int page = 0;
    int row = 0;
};
