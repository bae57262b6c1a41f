// Properties of uart_tx (included into it under FORMAL): every frame is start bit, the byte LSB first, stop bit, each bit CLKS_PER_BIT clocks.

    localparam integer F_FRAME_CLOCKS = 10 * CLKS_PER_BIT;

    // A reference of the frame on the line: the byte taken and the clocks since it was taken.
    reg        f_sending = 1'b0;
    reg [15:0] f_clock   = 16'd0;
    reg [7:0]  f_byte    = 8'd0;
    always @(posedge clk) begin
        if (!busy && start) begin
            f_sending <= 1'b1;
            f_clock   <= 16'd0;
            f_byte    <= data;
        end else if (f_sending) begin
            if (f_clock == F_FRAME_CLOCKS - 1) f_sending <= 1'b0;
            f_clock <= f_clock + 1'b1;
        end
    end

    wire [15:0] f_bit        = f_clock / CLKS_PER_BIT;  // 0 start, 1..8 data, 9 stop
    wire [15:0] f_bit_clock  = f_clock % CLKS_PER_BIT;
    wire [23:0] f_still_owed = {16'hFFFF, f_byte} >> f_bit;

    always @(*) begin
        assert(busy == f_sending);
        if (!f_sending) assert(line);
        else if (f_bit == 16'd0) assert(!line);
        else if (f_bit <= 16'd8) assert(line == f_byte[f_bit - 1'b1]);
        else assert(line);
        // How the transmitter's own state follows the reference: what lets induction stay one step deep.
        assert(timer <= BIT_WAIT);
        if (f_sending) begin
            assert(f_clock < F_FRAME_CLOCKS);
            assert(bits_left == 4'd10 - f_bit);
            assert(timer == BIT_WAIT_CLOCKS - f_bit_clock);
            assert(pending == f_still_owed[7:0]);
        end
    end
