// Properties of crc_board (included into it under FORMAL): tx idles high except while a result goes out after a break,
// a result byte starts only while rts_n has been low, and cts_n is high only then.

    always @(*) begin
        if (!tx) assert(answering);
        if (tx_busy) assert(answering);
        if (tx_start) assert(!host_busy);
        assert(cts_n == answering);
    end
