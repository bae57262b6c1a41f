// Properties of crc_framer (included into it under FORMAL), for every input sequence: the engine's handshake,
// the header count, and results only after a break that follows a whole header, only while the host takes them,
// the engine's settled register most significant byte first, and no header before the first break.

    reg f_past_valid = 1'b0;
    always @(posedge clk) f_past_valid <= 1'b1;

    always @(*) begin
        // The engine is handed a byte, or init, only while it is idle.
        if (engine_valid) assert(engine_ready);
        if (engine_load) assert(engine_ready);
        // The first data byte goes in with init loaded, not before.
        if (engine_valid) assert(!load_pending || engine_load);
        // The header count never passes 8.
        assert(header_count <= HEADER_BYTES);
        // Bytes and init for the engine belong to the header collected or to the computation being answered.
        if (load_pending || data_pending) assert(header_complete || answering);
        // At most 4 result bytes, only while answering, and no header is collected meanwhile.
        assert(result_left <= RESULT_TO_COPY);
        if (result_left != 3'd0) assert(answering);
        if (answering) assert(header_count == 4'd0);
        // A result byte starts only while the host takes it and the transmitter is idle.
        if (tx_start) assert(host_ready && !tx_busy && answering);
    end

    // The engine's register as it was copied for the answer.
    reg [31:0] f_result = 32'd0;
    always @(posedge clk) begin
        if (copy_result) f_result <= engine_crc;
    end
    // Of the result, the bytes still to send are the top of the header's low half.
    wire [63:0] f_result_mask = (64'd1 << (8 * result_left)) - 1'b1;
    wire [31:0] f_still_to_send = header[31:0] >> (6'd32 - 8 * result_left);

    always @(*) begin
        // The result is copied only once the last byte and init are in, and goes out most significant byte first.
        if (copy_result) assert(engine_ready && !data_pending && !load_pending);
        if (answering && result_left != 3'd0 && result_left <= RESULT_BYTES) begin
            assert(f_still_to_send == (f_result & f_result_mask[31:0]));
            assert(!data_pending && !load_pending);
        end
        if (tx_start) assert(tx_data == f_result[8 * result_left - 1 -: 8]);
    end

    always @(posedge clk) begin
        if (f_past_valid) begin
            // Answering starts only at a break that follows a whole header.
            if (answering && !$past(answering)) assert($past(break_ended) && $past(header_count) == HEADER_BYTES);
            // It ends only once the transmitter is done.
            if (!answering && $past(answering)) assert(!$past(tx_busy) && !$past(tx_start));
        end
    end

    // From configuration to the first break nothing is taken for a header, nothing goes to the engine and
    // nothing is answered.
    reg f_break_seen = 1'b0;
    always @(posedge clk) begin
        if (break_ended) f_break_seen <= 1'b1;
    end
    always @(*) begin
        assert(awaiting_break == !f_break_seen);
        if (!f_break_seen) assert(header_count == 4'd0 && !answering && !load_pending && !data_pending);
    end
