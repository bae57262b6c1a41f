// Properties of uart_rx (included into it under FORMAL): its state stays consistent, its samples keep their schedule,
// a start bit high at its middle is dropped as a glitch, a byte is the eight data samples, least significant first,
// delivered only after a high stop bit, and bytes come at least 9 bit times apart.

    reg f_past_valid = 1'b0;
    always @(posedge clk) f_past_valid <= 1'b1;

    // Clocks since the first clock that saw the start bit of the byte being received.
    reg [15:0] f_elapsed = 16'd0;
    always @(posedge clk) begin
        if (state == IDLE && !line) f_elapsed <= 16'd0;
        else if (state == RECEIVING) f_elapsed <= f_elapsed + 1'b1;
    end

    // The data samples of the byte being received, each put where its bit belongs.
    reg [7:0] f_samples = 8'd0;
    always @(posedge clk) begin
        if (state == RECEIVING && timer == 0 && bit_index >= 4'd1 && bit_index <= 4'd8)
            f_samples[bit_index - 1'b1] <= line;
    end
    // Of the data register, the bits sampled so far of this byte, at the top.
    wire [3:0] f_data_bits = bit_index - 1'b1;
    wire [7:0] f_assembled = data >> (4'd8 - f_data_bits);
    wire [7:0] f_expected  = f_samples & ~(8'hFF << f_data_bits);

    // Clocks since the last byte was delivered (or since configuration), held at the top of its range.
    reg [15:0] f_since_byte = 16'd0;
    always @(posedge clk) begin
        if (strobe) f_since_byte <= 16'd0;
        else if (f_since_byte != 16'hFFFF) f_since_byte <= f_since_byte + 1'b1;
    end

    always @(*) begin
        if (strobe) assert(data == f_samples);
        // Bytes come at least a start bit, eight data bits and a stop bit's first half apart.
        if (strobe) assert(f_since_byte >= FIRST_WAIT_CLOCKS + 1 + 9 * CLKS_PER_BIT);
        if (state == RECEIVING) assert(f_since_byte >= f_elapsed);
        assert(state == IDLE || state == RECEIVING || state == WAIT_HIGH);
        assert(timer <= BIT_WAIT);
        if (state == RECEIVING) begin
            assert(bit_index <= STOP_BIT);
            // Bit n is sampled (timer 0) exactly SAMPLE_DELAY + n * CLKS_PER_BIT clocks after the start bit was seen.
            assert(f_elapsed + timer == FIRST_WAIT_CLOCKS + bit_index * CLKS_PER_BIT);
            if (bit_index >= 4'd2) assert(f_assembled == f_expected);
        end
    end

    always @(posedge clk) begin
        if (f_past_valid) begin
            // A start bit high again at its middle was a glitch: the receiver goes back to waiting for one.
            if ($past(state) == RECEIVING && $past(bit_index) == START_BIT && $past(timer) == 0 && $past(line))
                assert(state == IDLE);
            // A byte only after a high stop bit; a low one leaves the receiver waiting for a high line.
            if (strobe) assert($past(state) == RECEIVING && $past(bit_index) == STOP_BIT && $past(timer) == 0 && $past(line));
            if (strobe) assert(state == IDLE);
            if (state == WAIT_HIGH && $past(state) != WAIT_HIGH)
                assert($past(state) == RECEIVING && $past(bit_index) == STOP_BIT && !$past(line));
            if ($past(state) == WAIT_HIGH && state != WAIT_HIGH) assert($past(line) && !strobe);
            // The data register changes only at a data bit's sample.
            if (data != $past(data))
                assert($past(state) == RECEIVING && $past(timer) == 0 && $past(bit_index) >= 4'd1 && $past(bit_index) <= 4'd8);
        end
    end
