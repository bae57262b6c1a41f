// Properties of crc_board (included into it under FORMAL): tx idles high except while a result goes out after a break,
// a result byte starts only while rts_n has been low, cts_n is high only then, and every byte and init reach an
// idle engine on the clock after they arrive, unchanged.

    // Clocks since the receiver's last byte (or since configuration), held at the top of its range.
    reg [15:0] f_since_byte = 16'd0;
    always @(posedge clk) begin
        if (rx_strobe) f_since_byte <= 16'd0;
        else if (f_since_byte != 16'hFFFF) f_since_byte <= f_since_byte + 1'b1;
    end
    reg [7:0] f_last_byte = 8'd0;
    always @(posedge clk) begin
        if (rx_strobe) f_last_byte <= rx_data;
    end

    always @(*) begin
        if (!tx) assert(answering);
        if (tx_busy) assert(answering);
        if (tx_start) assert(!host_busy);
        assert(cts_n == answering);
        // The engine is busy only for the eight clocks after it took a byte, so it is idle when the next one
        // comes; a byte or init waits for it one clock, and the byte is still the one received.
        // (The engine's state is unknown until its reset on the first clock.)
        if (!engine_reset) begin
            if (!engine_ready) assert(f_since_byte <= 16'd8);
            if (f_since_byte == 16'd0) assert(engine_ready);
        end
        if (engine_valid || engine_load) assert(f_since_byte == 16'd0);
        if (engine_valid) assert(engine_data == f_last_byte);
    end
